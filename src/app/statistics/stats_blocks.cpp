/*
 * Turns a performance record into the texts and widgets of the statistics page: a grid of labelled
 * values, a per-note table embedded in that grid, and six summary cards. stats_entries reads the
 * record through MetricReader and one getter per row, fill_stats_grid lays the entries out two to
 * a row, and show_note_comparison_rows adds or updates a title row and a table row beneath them.
 * Rows at the grid's end that belong to others are passed as kept_tail and stay in place. The
 * cards take a separate path, from stats_card_views to render_stats_cards. Cells, headers and
 * style sheets are compared before they are written, so a refresh with equal values causes little
 * layout work.
 */
#include "app/statistics/stats_blocks.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "support/ui_report_text.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/records.h"
#include "widgets/readable_colour.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QTableWidget>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

namespace tessaro {

namespace {

// fmt_money compares this with the amount after conversion to the display currency, while
// fmt_balance compares it with the amount as stored.
inline constexpr double SMALL_MONEY = 0.01;
inline constexpr int SMALL_MONEY_DECIMALS = 6;
inline constexpr int NOTE_TITLE_ROW_PX = 48;
// The row height is 40 px per note plus 90, but at least this much: 3 notes give 210 and so 240, 4
// notes give 250.
inline constexpr int NOTE_ROW_MIN_PX = 240;
inline constexpr int NOTE_ROW_PER_NOTE_PX = 40;
inline constexpr int NOTE_ROW_EXTRA_PX = 90;
inline constexpr int NOTE_TABLE_MIN_PX = 180;
inline constexpr int NOTE_TABLE_MAX_PX = 450;
inline constexpr int NOTE_TABLE_COLUMNS = 11;
// Widths for columns 1 to 10 of the note table. Column 0 stretches and has no entry, so a column's
// width is at its index minus one; a new column needs a new entry here.
inline constexpr std::array<int, 10> NOTE_COLUMN_WIDTHS_PX{100, 85, 85, 105, 155, 155, 155, 120, 125, 110};
// Compared with QColor::lightness(), which runs from 0 to 255; a window of exactly 125 gets the
// light colours.
inline constexpr int CARD_DARK_BELOW_LIGHTNESS = 125;
inline constexpr double CARD_DRAWDOWN_ALERT_PCT = 20.0;
inline constexpr qsizetype CARD_ERROR_CHARS = 80;
inline constexpr const char* ACCENT = "#2c5aa0";
inline constexpr const char* GAIN = "#006400";
inline constexpr const char* LOSS = "#c0392b";
inline constexpr const char* CARD_RED = "#e35b62";
inline constexpr const char* CARD_GREEN = "#16ab80";

const QString DASH = QStringLiteral("—");

QString u(const char* text) { return QString::fromUtf8(text); }

// A row value that cannot be written: the row shows the dash.
struct Unformattable : std::runtime_error {
    Unformattable() : std::runtime_error("unformattable") {}
};

// Throws for an absent value as well as for a null or unreadable one. stats_entries catches this
// for each metric row; note_cells has no catch, so there it ends the building of the whole note
// table before the grid is changed.
double required_number(const std::optional<MetricValue>& value) {
    if (!value) throw Unformattable();
    const auto n = metric_number(*value);
    if (!n) throw Unformattable();
    return *n;
}

QString fixed(double value, int decimals) { return fixed_point_text(value, decimals); }

// Accepts the exact text "inf" or a positive floating infinity. Negative infinity and NaN are not
// matched and go on to the ordinary number formatting.
bool is_infinite_ratio(const MetricValue& value) {
    if (value.is_text()) return value.to_text() == QLatin1String("inf");
    return value.is_float() && std::isinf(value.to_double()) && value.to_double() > 0;
}

// Reads keys of the record with the defaults of the grid.
class MetricReader {
public:
    explicit MetricReader(const PerformanceMetrics& metrics) : _m(metrics) {}

    // The fallback replaces an absent key, not a null value: a key that is held without a value
    // comes back as null. Callers that must tell the two apart ask missing() first.
    MetricValue value(std::string_view key, const MetricValue& fallback = 0LL) const {
        const auto v = _m.value(key);
        return v ? *v : fallback;
    }
    std::optional<MetricValue> raw(std::string_view key) const { return _m.value(key); }
    // The record holds the key and has no value for it: the row shows the dash.
    bool missing(std::string_view key) const {
        const auto v = _m.value(key);
        return v && v->is_null();
    }
    // An absent key reads as 0, while a null value throws Unformattable.
    double number(std::string_view key) const { return required_number(value(key)); }
    QString text(std::string_view key, const QString& fallback = QStringLiteral("0")) const {
        const auto v = _m.value(key);
        return v ? v->to_text() : fallback;
    }
    QString fixed_of(std::string_view key, int decimals) const { return fixed(number(key), decimals); }

private:
    // A reference, so the reader must not outlive the record it was made from.
    const PerformanceMetrics& _m;
};

// has_default decides what an absent key means: with true it reads as 0 and shows "0.00", with
// false it throws Unformattable. A null value gives the dash either way, and infinity is handled
// before the number is formatted.
QString ratio_text(const MetricReader& r, std::string_view key, bool has_default) {
    const auto v = has_default ? std::optional<MetricValue>(r.value(key)) : r.raw(key);
    if (v && v->is_null()) return DASH;
    if (v && is_infinite_ratio(*v)) return u("Vô hạn");
    return fixed(required_number(v), 2);
}

QString emotion_text(const PerformanceMetrics& m, const QString& tag) {
    // A tag without a row is written from a default EmotionStatsRow, so the line keeps its usual
    // form instead of turning into a dash.
    const EmotionStatsRow* found = find_row(m.emotion_stats, tag);
    const EmotionStatsRow row = found ? *found : EmotionStatsRow{};
    return QString::number(row.count) + u(" lệnh (") + fixed(row.pct, 1) + u("%) → thắng ") + QString::number(row.wins) +
           u(" (") + fixed(row.win_rate, 1) + u("%) | thua ") + QString::number(row.losses);
}

using Getter = std::function<QString(const MetricReader&)>;
// An empty label marks a spacer, whose getter is empty too. Calling an empty std::function throws,
// so the label has to be tested before get is used.
struct RowDef {
    QString label;
    Getter get;
};

// Builds the grid's rows in display order, each with a getter that is run later. The getters refer
// to the caller's record and formatters and keep bare key pointers, so the rows are valid while
// both objects live and the keys are string literals.
std::vector<RowDef> metric_rows(const PerformanceMetrics& m, const StatsFormatters& fmt, const QString& code) {
    auto money = [&fmt](const char* key) {
        // A null value reaches fmt_money, which writes it as zero money; the rows made by decimals
        // show a dash for null instead.
        return Getter([&fmt, key](const MetricReader& r) { return fmt.fmt_money(r.value(key)); });
    };
    auto pct = [&fmt](const char* key) {
        return Getter([&fmt, key](const MetricReader& r) { return fmt.fmt_pct(r.value(key)); });
    };
    auto text = [](const char* key) { return Getter([key](const MetricReader& r) { return r.text(key); }); };
    // A null value gives the dash without an exception, and an absent key is formatted as 0. With
    // 3 decimals and "%", 1.25 becomes "1.250%".
    auto decimals = [](const char* key, int n, const char* suffix) {
        return Getter([key, n, suffix](const MetricReader& r) {
            return r.missing(key) ? DASH : r.fixed_of(key, n) + u(suffix);
        });
    };
    // Joins a count and its rate in one text: a count of 3 and a rate of 37.5 with " lệnh → " and
    // "%" give "3 lệnh → 37.5%". A null rate throws, so the whole value becomes a dash, count
    // included.
    auto count_rate = [](const char* count, const char* rate, const char* middle, const char* end) {
        return Getter([=](const MetricReader& r) { return r.text(count) + u(middle) + r.fixed_of(rate, 1) + u(end); });
    };
    auto emotion = [&m](const char* tag) { return Getter([&m, tag](const MetricReader&) { return emotion_text(m, u(tag)); }); };
    const RowDef spacer{};
    return {
        {u("FILE ĐANG PHÂN TÍCH"), [](const MetricReader& r) { return r.text("file_name", QStringLiteral("Unknown")); }},
        spacer,
        {u("Số dư tài khoản ban đầu"), money("von_goc")},
        {u("Tổng tiền đã nạp"), money("total_deposited")},
        {u("Tổng tiền đã rút"), money("total_withdrawn")},
        {u("VỐN GỐC HIỆN TẠI (sau nạp/rút)"), money("von_goc")},
        {u("LỢI NHUẬN THUẦN TỪ GIAO DỊCH"), money("total_profit")},
        {u("SỐ DƯ HIỆN TẠI (vốn + lãi)"), money("ending_balance")},
        {u("% Lợi nhuận trên vốn gốc"), pct("net_profit_pct")},
        {u("Tăng trưởng kép hàng năm (CAGR)"),
         [&m, &fmt](const MetricReader&) {
             // This figure is read from the record's own optional member rather than by key, and
             // its absence shows the reason in words instead of a dash.
             return m.cagr ? fmt.fmt_pct(*m.cagr) : u("— (cần ít nhất 30 ngày, không lọc)");
         }},
        spacer,
        {u("Tổng số lệnh đã đóng"), text("total_trades")},
        {u("Số lệnh thắng"), text("winning_trades")},
        {u("Số lệnh thua"), text("losing_trades")},
        {u("Chuỗi thắng liên tiếp dài nhất"), text("max_consecutive_wins")},
        {u("Chuỗi thua liên tiếp dài nhất"), text("max_consecutive_losses")},
        {u("Tỷ lệ thắng (Win Rate)"), pct("win_rate")},
        {u("Hệ số lợi nhuận (Profit Factor)"), [](const MetricReader& r) { return ratio_text(r, "profit_factor", false); }},
        {u("Lợi nhuận trung bình mỗi lệnh"), money("avg_profit")},
        {u("Lợi nhuận trung bình lệnh thắng"), money("avg_win")},
        {u("Mức lỗ trung bình lệnh thua"), money("avg_loss")},
        spacer,
        {u("Sụt giảm vốn lớn nhất toàn tài khoản (") + code + u(")"), money("max_drawdown")},
        {u("Sụt giảm vốn lớn nhất toàn tài khoản (%)"), pct("max_drawdown_percent_original")},
        {u("Calmar Ratio (lợi nhuận / max DD)"), [](const MetricReader& r) { return ratio_text(r, "calmar_ratio", true); }},
        {u("Recovery Factor (lợi nhuận / max DD)"), [](const MetricReader& r) { return ratio_text(r, "recovery_factor", true); }},
        {u("Sharpe Ratio (rủi ro điều chỉnh)"), decimals("sharpe_ratio", 2, "")},
        {u("Sortino Ratio (chỉ phạt downside)"), [](const MetricReader& r) { return ratio_text(r, "sortino_ratio", true); }},
        {u("Kelly % tối ưu (vốn nên vào)"), decimals("kelly_fraction", 3, "")},
        spacer,
        {u("Tổng phí hoa hồng đã trả"), money("total_commission")},
        {u("Tổng chi phí spread"), money("total_spread_cost")},
        spacer,
        {u("Rủi ro trung bình mỗi lệnh (% vốn)"), decimals("avg_risk_per_trade_pct", 3, "%")},
        {u("Lợi Nhuận kỳ vọng mỗi lệnh (% vốn)"), decimals("avg_reward_per_trade_pct", 3, "%")},
        {u("Tỷ lệ Lợi nhuận/rủi ro trung bình (R:R)"),
         [](const MetricReader& r) { return r.missing("avg_rr_ratio") ? DASH : u("1 : ") + r.fixed_of("avg_rr_ratio", 2); }},
        {u("Lệnh rủi ro lớn nhất từng có (% vốn)"), decimals("max_risk_single_trade_pct", 3, "%")},
        {u("Tổng vốn đã mất do dính SL (% vốn gốc)"), decimals("capital_lost_to_sl_pct", 2, "%")},
        {u("Tổng vốn đã mất do KHÔNG đặt SL (% vốn gốc)"), decimals("capital_lost_no_sl_pct", 2, "%")},
        spacer,
        {u("% lệnh có đặt cả SL và TP"), decimals("pct_with_sl_tp", 1, "%")},
        {u("Dính đúng SL theo kế hoạch"), count_rate("hit_sl_count", "hit_sl_rate", " lệnh → ", "%")},
        {u("Chạm đúng TP theo kế hoạch"), count_rate("hit_tp_count", "hit_tp_rate", " lệnh → ", "%")},
        {u("Có đặt SL nhưng vẫn thua"), count_rate("trades_with_sl_lost", "pct_sl_lost", " lệnh (", "%)")},
        {u("Không đặt SL và bị thua"), count_rate("trades_without_sl_lost", "pct_no_sl_lost", " lệnh (", "%)")},
        {u("Có đặt TP và thắng đúng kế hoạch"), count_rate("trades_with_tp_won", "pct_tp_won", " lệnh (", "%)")},
        {u("Không đặt TP nhưng vẫn thắng"), count_rate("trades_without_tp_won", "pct_no_tp_won", " lệnh (", "%)")},
        spacer,
        {u("Thời gian bắt đầu giao dịch"), [](const MetricReader& r) { return r.text("start_date", u("Chưa có dữ liệu")); }},
        {u("Thời gian kết thúc giao dịch"), [](const MetricReader& r) { return r.text("end_date", u("Chưa có dữ liệu")); }},
        {u("Cảm xúc giao dịch"), [](const MetricReader&) { return QString(); }},
        {u("Tự tin"), emotion("😇 Tự tin")},
        {u("Bình thản"), emotion("😐 Bình thản")},
        {u("Lo lắng"), emotion("😨 Lo lắng")},
        {u("FOMO"), emotion("🔥 FOMO")},
        {u("Cay cú"), emotion("😡 Cay cú")},
        {u("Không có / Khác"), emotion("Không có")},
    };
}

// Appends one block for each direction by reading the same field names under the prefix "buy_" or
// "sell_". The opening and closing labels begin with box-drawing characters, by which is_heading
// later recognises them.
void append_direction_block(std::vector<StatsEntry>& items, const MetricReader& r, const StatsFormatters& fmt) {
    items.push_back({u("--- THEO HƯỚNG GIAO DỊCH (BUY vs SELL) ---"), {}});
    for (const char* side : {"BUY", "SELL"}) {
        const std::string prefix = std::string(side) == "BUY" ? "buy_" : "sell_";
        auto key = [&prefix](const char* field) { return prefix + field; };
        const MetricValue trades = r.value(key("trades"));
        // A direction without trades gets no block at all. An absent count reads as 0 and is
        // skipped the same way.
        if (trades.to_double() == 0.0) continue;
        const QString word = QString::fromLatin1(side);
        auto add = [&](const char* label, const QString& value) { items.push_back({u(label) + word, value}); };
        add("┌ ", {});
        add("   Tổng lệnh ", trades.to_text());
        // Tests for null before formatting, because fixed_of would throw on it. With 2 decimals
        // and the prefix "1:", a ratio of 1.5 becomes "1:1.50".
        const auto figure = [&r](const std::string& field, int decimals, const QString& prefix, const QString& suffix) {
            return r.missing(field) ? DASH : prefix + r.fixed_of(field, decimals) + suffix;
        };
        // Null is tested here because fmt_pct would write it as "0.00%", which looks like a real
        // rate.
        add("   Tỷ lệ thắng ", r.missing(key("win_rate")) ? DASH : fmt.fmt_pct(r.value(key("win_rate"))));
        add("   Lợi nhuận từ ", fmt.fmt_money(r.value(key("total_profit"))));
        add("   Gross Profit ", fmt.fmt_money(r.value(key("gross_profit"))));
        add("   Gross Loss ", fmt.fmt_money(r.value(key("gross_loss"))));
        add("   Profit Factor ", ratio_text(r, key("profit_factor"), false));
        add("   Chuỗi thắng dài nhất ", r.text(key("max_consecutive_wins")));
        add("   Chuỗi thua dài nhất ", r.text(key("max_consecutive_losses")));
        add("   Rủi ro trung bình ", figure(key("avg_risk_pct"), 3, {}, u("%")));
        add("   Reward trung bình ", figure(key("avg_reward_pct"), 3, {}, u("%")));
        add("   R:R trung bình ", figure(key("avg_rr"), 2, u("1:"), {}));
        add("   Rủi ro lớn nhất 1 lệnh ", figure(key("max_risk_single_pct"), 3, {}, u("%")));
        items.push_back({u("└ ") + QString(30, QChar(0x2500)), {}});
    }
}

// Recognises section titles starting with "---" and the corner characters that open and close a
// direction block. A change to those label prefixes in append_direction_block has to be made here
// as well.
bool is_heading(const QString& label) {
    return label.startsWith(QLatin1String("---")) || label.startsWith(QChar(0x250C)) || label.startsWith(QChar(0x2514));
}

// Marks a heading cell of the grid, whose colour follows the table's ground.
inline constexpr int HEADING_ROLE = Qt::UserRole + 34;

// The accent, or its nearest shade that reads on every ground the table paints its rows on.
QColor heading_colour(const QTableWidget& table) {
    // The alternate colour counts only while the table paints alternating rows; otherwise it would
    // limit the choice of shade for nothing.
    std::vector<QColor> grounds{table.palette().color(QPalette::Base)};
    if (table.alternatingRowColors()) grounds.push_back(table.palette().color(QPalette::AlternateBase));
    return readable_on_all(grounds, QColor(QLatin1String(ACCENT)), READABLE_TEXT);
}

// Enabled is the one flag set, so the cell can be neither selected nor edited. The caller owns the
// returned item until a table takes it.
QTableWidgetItem* plain_item(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

QTableWidgetItem* centred_item(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// The roles an item of the page can show (the statistics set the text and its look only).
inline constexpr std::array<int, 11> SHOWN_ROLES{Qt::DisplayRole,    Qt::DecorationRole,    Qt::ToolTipRole,
                                                 Qt::StatusTipRole,  Qt::WhatsThisRole,     Qt::FontRole,
                                                 Qt::TextAlignmentRole, Qt::BackgroundRole, Qt::ForegroundRole,
                                                 Qt::CheckStateRole, Qt::SizeHintRole};

// Whether two items show the same: their flags and every role they can be seen by.
bool same_item(const QTableWidgetItem& a, const QTableWidgetItem& b) {
    // HEADING_ROLE is not among the compared roles. A heading still differs from a plain cell with
    // the same text, through its bold font and its foreground.
    if (a.flags() != b.flags()) return false;
    for (const int role : SHOWN_ROLES)
        if (a.data(role) != b.data(role)) return false;
    return true;
}

// Puts `fresh` at the cell unless the item there shows the same already: a cell written again
// signals its model, and the view lays its row out anew.
void put_item(QTableWidget* table, int row, int column, std::unique_ptr<QTableWidgetItem> fresh) {
    // When the cells match, the fresh item is freed on return and the held one stays. Otherwise
    // the table takes ownership of the new item and deletes the old one.
    if (const QTableWidgetItem* held = table->item(row, column); held && same_item(*held, *fresh)) return;
    table->setItem(row, column, fresh.release());
}

// The header's labels, set only when they differ: new header items resize the header's sections.
void put_header_labels(QTableWidget* table, const QStringList& labels) {
    bool same = table->columnCount() == int(labels.size());
    for (int c = 0; same && c < table->columnCount(); ++c) {
        const QTableWidgetItem* item = table->horizontalHeaderItem(c);
        same = item && item->text() == labels[c];
    }
    if (!same) table->setHorizontalHeaderLabels(labels);
}

}  // namespace

// ---- Formatters ----

std::optional<double> metric_number(const MetricValue& value) {
    // Integers and floats convert directly. Text is trimmed and parsed in the C locale, so " 12.5
    // " gives 12.5 while "12,5" and an empty text give nothing. Null gives nothing as well, and
    // each caller picks its own substitute.
    if (value.is_integer() || value.is_float()) return value.to_double();
    if (!value.is_text()) return std::nullopt;
    bool ok = false;
    const double n = value.to_text().trimmed().toDouble(&ok);
    if (ok) return n;
    if (value.to_text() == QLatin1String("inf")) return std::numeric_limits<double>::infinity();
    return std::nullopt;
}

// Keeps the function and not a converter: each formatting call asks for the current one, which may
// be null.
StatsFormatters::StatsFormatters(std::function<const CurrencyConverter*()> converter) : _converter(std::move(converter)) {}

QString StatsFormatters::fmt_money(const MetricValue& x) const {
    const CurrencyConverter* conv = _converter();
    // Without a converter no money text can be made. In the metric rows the exception ends as a
    // dash, whereas fmt_balance returns "0" in the same situation.
    if (!conv) throw Error(QStringLiteral("no currency converter"));
    const auto amount = metric_number(x);
    if (!amount) return conv->format(0.0);
    const double shown = std::abs(conv->to_display(*amount));
    std::optional<int> decimals;
    // A non-zero amount that would round away gets 6 decimals: 0.004 would read as 0.00 with two.
    // Currencies shown without decimals keep their usual form, and so does an exact zero.
    if (shown > 0.0 && shown < SMALL_MONEY && conv->decimals_for() > 0) decimals = SMALL_MONEY_DECIMALS;
    return conv->format(*amount, {}, false, false, decimals);
}

QString StatsFormatters::fmt_balance(const MetricValue& val) const {
    const auto amount = metric_number(val);
    // Anything smaller than 0.01 in size, of either sign, is written as a plain "0" without a
    // currency format.
    if (!amount || std::abs(*amount) < SMALL_MONEY) return QStringLiteral("0");
    const CurrencyConverter* conv = _converter();
    return conv ? conv->format(*amount) : QStringLiteral("0");
}

QString StatsFormatters::fmt_pct(const MetricValue& x) const {
    const auto n = metric_number(x);
    return n ? fixed(*n, 2) + QLatin1Char('%') : QStringLiteral("0.00%");
}

// ---- Metric grid, emotion rows and direction block ----

std::vector<StatsEntry> stats_entries(const PerformanceMetrics& metrics, const StatsFormatters& fmt,
                                      const QString& currency_code) {
    const MetricReader reader(metrics);
    std::vector<StatsEntry> items;
    for (const RowDef& row : metric_rows(metrics, fmt, currency_code)) {
        if (row.label.isEmpty()) {
            // A spacer is an entry like the others and fills half a grid row, so adding or
            // removing one moves every later entry to the other side.
            items.push_back({});
            continue;
        }
        QString value;
        try {
            // Each getter runs under its own catch, so one value that cannot be written costs its
            // own row a dash and the remaining rows are still made.
            value = row.get(reader);
        } catch (...) {
            log_caught_failure("statistics (formatting a value)");
            value = DASH;
        }
        items.push_back({row.label, value});
    }
    items.push_back({});
    append_direction_block(items, reader, fmt);
    items.push_back({});
    return items;
}

void fill_stats_grid(QTableWidget* table, const std::vector<StatsEntry>& entries, int kept_tail) {
    table->setUpdatesEnabled(false);
    // With sorting on, a row could move as soon as an item is set, and the fixed mapping from
    // entry to cell used below would break.
    table->setSortingEnabled(false);
    const int count = int(entries.size());
    // Two entries share a row and an odd last one takes a row of its own: 5 entries need 3 rows.
    const int rows = (count + 1) / 2;
    // A tail larger than the table is treated as no tail, so all existing rows then count as grid
    // rows.
    const int tail = kept_tail > 0 && kept_tail <= table->rowCount() ? kept_tail : 0;
    // Rows are added or taken off at the grid's end: the rows below keep their places' contents
    // (a reset of the model would take their widgets).
    const int shown = table->rowCount() - tail;
    // With 12 rows, a tail of 2 and 16 entries, shown is 10 and rows is 8: rows 8 and 9 are
    // removed and the tail moves up. When the grid grows, the new rows go in at shown, directly
    // above the tail.
    if (shown > rows) table->model()->removeRows(rows, shown - rows);
    if (shown < rows) table->model()->insertRows(shown, rows - shown);
    const QStringList headers = ui_text_list(QStringList{u("Chỉ số"), u("Giá trị"), u("Chỉ số"), u("Giá trị")});
    if (table->columnCount() != 4) table->setColumnCount(4);
    put_header_labels(table, headers);
    // A label or value longer than its column breaks into lines instead of being cut.
    table->setWordWrap(true);
    for (int row = 0; row < rows; ++row) {
        // A row of the grid spans nothing and holds no widget, whatever the row there held before.
        if (table->columnSpan(row, 0) != 1 || table->rowSpan(row, 0) != 1) table->setSpan(row, 0, 1, 1);
        for (int column = 0; column < 4; ++column)
            if (table->cellWidget(row, column)) table->removeCellWidget(row, column);
    }
    const QColor heading = heading_colour(*table);
    // Entry k goes to row k / 2, in columns 0 and 1 when k is even and 2 and 3 when it is odd;
    // entry 5 lands in row 2, columns 2 and 3. The loop runs to 2 * rows so that it also visits
    // the unused half of an odd last row.
    for (int k = 0; k < 2 * rows; ++k) {
        const int row = k / 2;
        const int half = k % 2;
        if (k >= count) {
            // takeItem hands over ownership, so the item must be deleted here; it returns null for
            // an empty cell, which delete accepts. This clears what a longer list left behind.
            for (int column : {2 * half, 2 * half + 1}) delete table->takeItem(row, column);
            continue;
        }
        const StatsEntry& entry = entries[size_t(k)];
        std::unique_ptr<QTableWidgetItem> label(plain_item(ui_report_text(entry.label)));
        std::unique_ptr<QTableWidgetItem> value(plain_item(ui_report_text(entry.value)));
        // The test uses the raw label, since the text put in the cell has gone through
        // ui_report_text and may no longer start with the same characters.
        if (is_heading(entry.label)) {
            QFont font = label->font();
            font.setBold(true);
            for (QTableWidgetItem* item : {label.get(), value.get()}) {
                item->setFont(font);
                item->setForeground(heading);
                // Lets recolour_stats_headings find the cell later without looking at its text.
                item->setData(HEADING_ROLE, true);
            }
        }
        label->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        put_item(table, row, 2 * half, std::move(label));
        put_item(table, row, 2 * half + 1, std::move(value));
    }
}

// Picks the heading shade again for the table's present palette and applies it to cells marked
// with HEADING_ROLE, without rebuilding the grid. The note title carries no such mark and keeps
// the accent on its own background. A cell that already has the colour is left alone, which avoids
// a change signal.
void recolour_stats_headings(QTableWidget* table) {
    const QColor heading = heading_colour(*table);
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            QTableWidgetItem* item = table->item(row, column);
            if (item && item->data(HEADING_ROLE).toBool() && item->foreground().color() != heading)
                item->setForeground(heading);
        }
    }
}

// ---- Per-note comparison table ----

int note_table_row_height(int notes) { return std::max(NOTE_ROW_MIN_PX, NOTE_ROW_PER_NOTE_PX * notes + NOTE_ROW_EXTRA_PX); }

namespace {

using NoteCells = std::array<std::unique_ptr<QTableWidgetItem>, NOTE_TABLE_COLUMNS>;

// The cells of one note's row, aligned as the table shows them.
NoteCells note_cells(const QString& note, const NoteStatsRow& rec, const StatsFormatters& fmt) {
    const QColor gain{QLatin1String(GAIN)};
    const QColor loss{QLatin1String(LOSS)};
    NoteCells cells;
    cells[0] = std::make_unique<QTableWidgetItem>(ui_system_note(note));
    cells[0]->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    cells[1] = std::make_unique<QTableWidgetItem>(QString::number(rec.total_trades));
    cells[2] = std::make_unique<QTableWidgetItem>(QString::number(rec.winning_trades));
    cells[3] = std::make_unique<QTableWidgetItem>(QString::number(rec.losing_trades));
    cells[4] = std::make_unique<QTableWidgetItem>(fixed(rec.win_rate, 1));
    cells[5].reset(centred_item(fmt.fmt_money(rec.net_profit)));
    // A net profit of exactly zero gets neither colour and keeps the table's normal text colour.
    if (rec.net_profit > 0) cells[5]->setForeground(gain);
    if (rec.net_profit < 0) cells[5]->setForeground(loss);
    cells[6].reset(centred_item(fmt.fmt_money(rec.gross_profit)));
    cells[6]->setForeground(gain);
    QString gross_loss_text = fmt.fmt_money(rec.gross_loss);
    // The loss is held as a positive amount and shown as a negative one. Leading signs from the
    // formatter are stripped first, so both "12.50" and "+12.50" become "-12.50" and no sign is
    // doubled.
    if (rec.gross_loss > 0) {
        while (gross_loss_text.startsWith(QLatin1Char('+')) || gross_loss_text.startsWith(QLatin1Char('-')))
            gross_loss_text.remove(0, 1);
        gross_loss_text.prepend(QLatin1Char('-'));
    }
    cells[7].reset(centred_item(gross_loss_text));
    cells[7]->setForeground(loss);
    const bool missing_pf = rec.profit_factor.is_null();
    const bool infinite = is_infinite_ratio(rec.profit_factor);
    // Null and infinite factors use 0 as a placeholder, because required_number would throw on
    // null. The text and the colour test the two flags separately, so the placeholder is not
    // displayed.
    const double pf = infinite || missing_pf ? 0.0 : required_number(rec.profit_factor);
    cells[8].reset(centred_item(missing_pf ? DASH : infinite ? u("∞") : fixed(pf, 2)));
    // Green needs a factor above 1 or an infinite one. Exactly 1.0 is shown in the loss colour,
    // and so is the dash.
    cells[8]->setForeground(infinite || pf > 1.0 ? gain : loss);
    cells[9] = std::make_unique<QTableWidgetItem>(QString::number(rec.max_consecutive_wins));
    cells[10].reset(centred_item(rec.avg_rr_ratio ? u("1:") + fixed(*rec.avg_rr_ratio, 2) : DASH));
    // Starts at 1 to leave the note's name left-aligned.
    for (int c = 1; c < NOTE_TABLE_COLUMNS; ++c) cells[size_t(c)]->setTextAlignment(Qt::AlignCenter);
    return cells;
}

// The per-note table without rows: its columns, their widths and its look.
std::unique_ptr<QTableWidget> new_note_table() {
    auto notes = std::make_unique<QTableWidget>();
    notes->setColumnCount(NOTE_TABLE_COLUMNS);
    QHeaderView* header = notes->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < NOTE_TABLE_COLUMNS; ++c) {
        header->setSectionResizeMode(c, QHeaderView::Fixed);
        // The width array begins at column 1, hence the shift by one.
        notes->setColumnWidth(c, NOTE_COLUMN_WIDTHS_PX[size_t(c - 1)]);
    }
    notes->setAlternatingRowColors(true);
    notes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    notes->verticalHeader()->setVisible(false);
    notes->setMinimumHeight(NOTE_TABLE_MIN_PX);
    notes->setMaximumHeight(NOTE_TABLE_MAX_PX);
    notes->setStyleSheet(QStringLiteral("QTableWidget { font-size: 10.2pt; gridline-color: #dddddd; }"
                                        "QHeaderView::section { background-color: #2c5aa0; color: white; "
                                        "font-weight: bold; padding: 8px 4px; }"));
    return notes;
}

}  // namespace

// Tells whether the title and note table already sit directly above the tail: 2 if so, otherwise
// 0. The recorded table must really be the widget in that row, and a row must remain above it for
// the title. kept_tail has to count exactly the rows below the block, or the block is not found.
int note_comparison_row_count(const QTableWidget* table, const NoteComparisonRows& rows, int kept_tail) {
    const int notes_row = table->rowCount() - std::clamp(kept_tail, 0, table->rowCount()) - 1;
    return rows.table && notes_row >= 1 && table->cellWidget(notes_row, 0) == rows.table.data() ? 2 : 0;
}

void show_note_comparison_rows(QTableWidget* table, NoteComparisonRows& rows, const PerformanceMetrics& metrics,
                               const StatsFormatters& fmt, int kept_tail) {
    const int tail = std::clamp(kept_tail, 0, table->rowCount());
    const bool reuse = note_comparison_row_count(table, rows, tail) == 2;
    if (metrics.note_stats.empty()) {
        // Removes the title row and the table row together. The reference is cleared in either
        // case, so the next call with notes builds a new block.
        if (reuse) table->model()->removeRows(table->rowCount() - tail - 2, 2);
        rows = {};
        return;
    }
    // The title and every cell are made before either row changes: a record that cannot be
    // written leaves neither a stray table nor a title without its table, nor a table half new.
    auto title = std::make_unique<QTableWidgetItem>(ui_report_text(u("📊 BẢNG SO SÁNH CHI TIẾT THEO TỪNG NOTE")));
    QFont title_font(QStringLiteral("Segoe UI"), 12);
    title_font.setBold(true);
    title->setFont(title_font);
    title->setForeground(QColor(QLatin1String(ACCENT)));
    title->setBackground(QColor(QStringLiteral("#ecf0f1")));
    title->setTextAlignment(Qt::AlignCenter);
    KeyedRows<NoteStatsRow> sorted = metrics.note_stats;
    // The record is const, so a copy is sorted, with the most traded note first. The stable sort
    // keeps notes with equal counts in the record's order, so they do not swap places between
    // refreshes.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.second.total_trades > b.second.total_trades; });
    std::vector<NoteCells> cells;
    cells.reserve(sorted.size());
    for (const auto& [note, rec] : sorted) cells.push_back(note_cells(note, rec, fmt));
    const QStringList headers = ui_text_list(QStringList{u("Tên Note"), u("Tổng lệnh"), u("Thắng"), u("Thua"),
                                                         u("Win Rate (%)"), u("Net Profit"), u("Gross Profit"),
                                                         u("Gross Loss"), u("Profit Factor"), u("Max Win Streak"),
                                                         u("Avg R:R")});

    // With 12 rows and a tail of 1, an existing block has its title at row 9 and its table at row
    // 10. A new block is inserted at row 11, which pushes the tail down by two.
    const int title_row = table->rowCount() - tail - (reuse ? 2 : 0);
    QTableWidget* notes = reuse ? rows.table.data() : nullptr;
    std::unique_ptr<QTableWidget> made;
    if (!notes) {
        made = new_note_table();
        notes = made.get();
    }
    put_header_labels(notes, headers);
    // Matching the row count first makes every target cell exist, and rows of notes that have gone
    // are dropped.
    if (notes->rowCount() != int(cells.size())) notes->setRowCount(int(cells.size()));
    for (int r = 0; r < int(cells.size()); ++r)
        for (int c = 0; c < NOTE_TABLE_COLUMNS; ++c) put_item(notes, r, c, std::move(cells[size_t(r)][size_t(c)]));
    // A new table joins the grid after it has been filled. Each row is inserted before its span is
    // set, and the span of 4 covers the grid's four columns. setCellWidget takes ownership, so
    // release() gives the table up and rows.table merely refers to it.
    if (made) {
        table->insertRow(title_row);
        table->setSpan(title_row, 0, 1, 4);
        table->insertRow(title_row + 1);
        table->setSpan(title_row + 1, 0, 1, 4);
        table->setCellWidget(title_row + 1, 0, made.release());
        rows.table = notes;
    }
    // Comes after the insertion, because for a new block the title row does not exist before it.
    put_item(table, title_row, 0, std::move(title));
    if (table->rowHeight(title_row) != NOTE_TITLE_ROW_PX) table->setRowHeight(title_row, NOTE_TITLE_ROW_PX);
    const int height = note_table_row_height(int(cells.size()));
    // The height follows the number of notes, so it is checked for a reused table too; an
    // unchanged height is not set again.
    if (table->rowHeight(title_row + 1) != height) table->setRowHeight(title_row + 1, height);
}

void add_note_comparison_rows(QTableWidget* table, const PerformanceMetrics& metrics, const StatsFormatters& fmt,
                              int kept_tail) {
    // Starts without a recorded table, so each call with notes inserts another title and table
    // instead of updating an earlier pair.
    NoteComparisonRows fresh;
    show_note_comparison_rows(table, fresh, metrics, fmt, kept_tail);
}

// ---- Summary cards ----

StatsCardColors stats_card_colors(const QColor& window) {
    // The four colours are matched to the members by position, so their order has to follow the
    // struct in both returns.
    if (window.lightness() < CARD_DARK_BELOW_LIGHTNESS)
        return {QStringLiteral("#352f2b"), QStringLiteral("#f5eee4"), QStringLiteral("#b7a99a"), QStringLiteral("#705846")};
    // The muted grey is a shade darker than a bare 4.5:1 on white: the hints are 10 px and their
    // anti-aliased strokes never reach the full colour.
    return {QStringLiteral("#ffffff"), QStringLiteral("#182f4b"), QStringLiteral("#5a6b7f"), QStringLiteral("#d9e4f0")};
}

std::array<StatsCardView, 6> stats_card_views(const PerformanceMetrics& metrics, const CurrencyConverter& converter,
                                              const StatsCardColors& colors) {
    // Absent, null or unreadable figures count as 0 here, which keeps the comparisons and
    // percentages below simple. The money helper shows a dash for them instead, and for infinities
    // and NaN as well.
    auto number = [&metrics](std::string_view key) {
        const auto v = metrics.value(key);
        return v ? metric_number(*v).value_or(0.0) : 0.0;
    };
    auto money = [&metrics, &converter](std::string_view key) {
        const auto v = metrics.value(key);
        const auto n = v ? metric_number(*v) : std::nullopt;
        if (!n || !std::isfinite(*n)) return DASH;
        return converter.format(*n);
    };
    const auto trades = static_cast<long long>(number("total_trades"));
    const double profit = number("total_profit");
    const double win_rate = number("win_rate");
    const double drawdown = number("max_drawdown_percent_original");
    const double profit_pct = number("net_profit_pct");
    // An absent factor becomes 0 and shows as "0.00"; a null one stays null and shows as the dash.
    const MetricValue pf = metrics.value("profit_factor").value_or(MetricValue(0LL));
    const bool pf_inf = is_infinite_ratio(pf);
    const double pf_number = pf_inf ? 0.0 : metric_number(pf).value_or(0.0);
    const bool pf_is_inf_text = pf.is_text() && pf.to_text() == QLatin1String("inf");
    // The red and green figures where they read on the card, else their nearest shades that do.
    const auto on_card = [&colors](const char* colour) {
        // Returns the colour by name, since the result is pasted into a style sheet as text.
        return readable_on(QColor(colors.surface), QColor(QLatin1String(colour)), READABLE_TEXT).name();
    };
    const QString red = on_card(CARD_RED);
    const QString green = on_card(CARD_GREEN);
    // The six views must stand in the order of STATS_CARD_KEYS, because render_stats_cards picks a
    // view by its key's position there. A profit of 0 is green, a drawdown of exactly 20 is
    // already red, and a finite factor below 1 is red once there are trades: 0.8 is red, 1.0 is
    // not.
    return {{
        {money("von_goc"), ui_choice("Sau nạp / rút", "After deposits / withdrawals"), colors.text},
        {money("ending_balance"), ui_choice("Vốn + kết quả đã đóng", "Capital + closed trade P/L"), colors.text},
        {converter.format(profit), signed_fixed_point_text(profit_pct, 2) + u("% ") + ui_choice("vốn", "of capital"),
         profit < 0 ? red : green},
        {fixed(drawdown, 2) + u("%"), ui_choice("Mức giảm vốn tối đa", "Maximum drawdown"),
         drawdown >= CARD_DRAWDOWN_ALERT_PCT ? red : colors.text},
        {fixed(win_rate, 1) + u("%"), QString::number(trades) + ui_choice(" lệnh đã đóng", " closed trades"), colors.text},
        {pf.is_null() ? DASH : pf_inf ? u("∞") : fixed(pf_number, 2), ui_choice("Lãi gộp / lỗ gộp", "Gross profit / gross loss"),
         trades != 0 && !pf.is_null() && !pf_is_inf_text && !pf_inf && pf_number < 1.0 ? red : colors.text},
    }};
}

// Computes all six views once and then hands them to the cards by key. Each card may lack its
// value, hint or frame widget, and the parts it does have are still updated.
void render_stats_cards(const std::vector<StatsCardWidgets>& cards, const QColor& window,
                        const CurrencyConverter& converter, const PerformanceMetrics& metrics,
                        const std::optional<QString>& error) {
    const StatsCardColors colors = stats_card_colors(window);
    const std::array<StatsCardView, 6> views = stats_card_views(metrics, converter, colors);
    const auto trades = metrics.value("total_trades").value_or(MetricValue(0LL)).to_double();
    // An empty error text counts as no error.
    const bool has_error = error && !error->isEmpty();
    // A style sheet set again, even the same one, restyles the widget and its children.
    const auto style = [](QWidget* widget, const QString& sheet) {
        if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
    };
    for (const StatsCardWidgets& card : cards) {
        const auto it = std::find_if(STATS_CARD_KEYS.begin(), STATS_CARD_KEYS.end(),
                                     [&card](const char* key) { return card.key == QLatin1String(key); });
        // A card whose key is not in the list is left untouched.
        if (it == STATS_CARD_KEYS.end()) continue;
        const StatsCardView& v = views[size_t(it - STATS_CARD_KEYS.begin())];
        if (card.value) {
            // Without closed trades every card shows a dash, even where the view holds a number
            // such as the starting capital. An error does not change the value; it is reported in
            // the hint.
            card.value->setText(ui_text(trades != 0 ? v.value : DASH));
            style(card.value, u("color:") + v.color + u("; background:transparent;"));
        }
        if (card.hint) {
            QString hint;
            // The error comes first, then the view's own hint, then the notice that there are no
            // trades. The error text is cut to 80 characters to suit the small label.
            if (has_error)
                hint = ui_text(ui_choice("Lỗi tính toán: ", "Calculation error: ") + error->left(CARD_ERROR_CHARS));
            else if (trades != 0)
                hint = ui_text(v.hint);
            else
                hint = ui_text(ui_choice("Chưa có lệnh đã đóng", "No closed trades yet"));
            card.hint->setText(hint);
            style(card.hint, u("color:") + colors.muted + u("; background:transparent; font-size:10px;"));
        }
        if (card.frame) {
            // The selectors go by object name, so the frame and its labels must carry these names
            // to be styled. The caption takes its colour from this sheet, while the value and the
            // hint get theirs from the sheets set on the labels above.
            style(card.frame,
                u("QFrame#statsSummaryCard {background:") + colors.surface + u("; border:1px solid ") + colors.border +
                u("; border-radius:9px;}QLabel#statsCardCaption {color:") + colors.muted +
                u("; border:none; background:transparent; font-size:10px; font-weight:700;}"
                  "QLabel#statsCardValue {border:none; background:transparent;}"
                  "QLabel#statsCardHint {border:none; background:transparent;}"));
        }
    }
}

}  // namespace tessaro
