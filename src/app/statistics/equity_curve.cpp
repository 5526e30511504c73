/*
 * Turns closed trades and funding records into a running balance and draws it in the last two rows
 * of a statistics table. equity_curve_events filters, sorts, merges and numbers the steps,
 * equity_curve_series derives the drawable values, and equity_curve_data bundles both behind
 * shared pointers. show_equity_curve_rows then feeds that bundle to an existing plot or builds a
 * new one. The series has one more point than there are events, because point 0 is the zero
 * balance before the first event; event number k therefore sits at events[k - 1] and at
 * display_equity[k].
 */
#include "app/statistics/equity_curve.h"

#include "app/statistics/stats_panel.h"
#include "platform/base/core_log.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/fill_between_item.h"
#include "platform/plot/layout_widget.h"
#include "platform/plot/scatter_item.h"
#include "platform/plot/text_item.h"
#include "platform/plot/view_box.h"
#include "support/json.h"
#include "support/ui_html.h"
#include "support/ui_text.h"
#include "trading/constants.h"
#include "trading/currency_converter.h"
#include "trading/fund_tags.h"
#include "trading/records.h"
#include "trading/stopout_views.h"
#include "trading/trading_system.h"

#include <QFont>
#include <QMouseEvent>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tessaro {

namespace {

inline constexpr int TITLE_ROW_PX = 36;
inline constexpr int PLOT_ROW_PX = 200;
inline constexpr int PLOT_PX = 180;
inline constexpr double GRID_ALPHA = 0.15;
// Rounds stored balances to six decimals: 0.30000000000000004 becomes 0.3.
inline constexpr double EQUITY_SCALE = 1e6;
inline constexpr double Y_MAX_HEADROOM = 1.05;
inline constexpr double Y_MIN_HEADROOM = 1.1;
// Share of the visible y range by which the hover card's anchor lies below the curve point.
inline constexpr double CARD_DROP = 0.08;
inline constexpr const char* TRADE_COLOR = "#00ff88";
inline constexpr const char* DEPOSIT_COLOR = "#00ff00";
inline constexpr const char* WITHDRAWAL_COLOR = "#ff6600";

QString u(const char* text) { return QString::fromUtf8(text); }

// The two sets never mix: with analyze_fund set only tagged records pass, without it only untagged
// ones.
bool keep(bool fund, bool analyze_fund) { return fund == analyze_fund; }

// A funding change of exactly 0 counts as a withdrawal here, in the description and in the dots,
// so the three agree.
QString event_color(const EquityCurveEvent& ev) {
    if (!ev.is_funding) return QLatin1String(TRADE_COLOR);
    return QLatin1String(ev.change > 0 ? DEPOSIT_COLOR : WITHDRAWAL_COLOR);
}

}  // namespace

bool has_fund_tag(const QString& notes) { return notes_carry_fund_tag(notes); }

std::vector<EquityCurveEvent> equity_curve_events(const std::vector<ClosedTradeRecord>& trades,
                                                  const std::vector<FundingRecord>& funding, bool analyze_fund,
                                                  const CurrencyConverter& converter) {
    // Balance protection amounts are added to the trade they belong to and their funding records
    // are skipped below; keeping both would count the money twice.
    const ProtectionByTrade protection = _balance_protection_by_trade_id(funding);
    std::vector<EquityCurveEvent> events;
    events.reserve(trades.size() + funding.size());
    for (const ClosedTradeRecord& t : trades) {
        if (!keep(is_fund_tagged(t), analyze_fund)) continue;
        EquityCurveEvent ev;
        // The wall-clock close time is preferred over the other close time. A trade with neither
        // gets the smallest DateTime and so sorts to the start of the curve.
        ev.dt = t.real_close_time ? *t.real_close_time : t.close_time.value_or(DateTime::min());
        ev.change = t.profit.value_or(0.0) + protection.value(t.trade_id.value_or(QString()));
        ev.stopout_batch_id = t.stopout_batch_id.value_or(QString());
        ev.desc = u("Đóng lệnh ") + (t.type.value_or(QString()).toLower() == QLatin1String("buy") ? u("Buy") : u("Sell"));
        events.push_back(std::move(ev));
    }
    for (const FundingRecord& f : funding) {
        if (TradingSystem::_is_balance_protection_record(f)) continue;
        if (!keep(is_fund_tagged(f), analyze_fund)) continue;
        EquityCurveEvent ev;
        ev.dt = f.real_time ? *f.real_time : f.time.value_or(DateTime::min());
        ev.change = f.amount.value_or(0.0);
        ev.is_funding = true;
        ev.desc = ev.change > 0 ? ui_choice("Nạp vốn", "Deposit") : ui_choice("Rút vốn", "Withdrawal");
        ev.amount_str = converter.format(ev.change, {}, true);
        events.push_back(std::move(ev));
    }
    // Stable, so events with equal times keep their insertion order: trades before funding, and
    // each group in the order it was passed in.
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.dt < b.dt; });
    std::vector<EquityCurveEvent> merged = _collapse_stopout_events(events, &EquityCurveEvent::change);
    double balance = 0.0;
    // Numbering comes after the merge, so a collapsed stop-out batch takes one index and leaves no
    // gap. Changes of 1000, -50 and 20 give indices 1, 2, 3 and balances 1000, 950, 970.
    for (size_t k = 0; k < merged.size(); ++k) {
        balance += merged[k].change;
        merged[k].index = int(k + 1);
        merged[k].balance_after = balance;
    }
    return merged;
}

// Expects events already numbered from 1 in order, as equity_curve_events returns them, because
// ev.index is stored as a position in the equity vector.
EquityCurveSeries equity_curve_series(const std::vector<EquityCurveEvent>& events, const CurrencyConverter& converter) {
    EquityCurveSeries s;
    s.equity.reserve(events.size() + 1);
    s.equity.push_back(0.0);
    double balance = 0.0;
    for (const EquityCurveEvent& ev : events) {
        balance += ev.change;
        // Only the stored copy is rounded; the running balance keeps full precision, so rounding
        // errors do not add up over a long history.
        s.equity.push_back(std::round(balance * EQUITY_SCALE) / EQUITY_SCALE);
        if (ev.is_funding) {
            s.funding_indices.push_back(ev.index);
            s.funding_changes.push_back(ev.change);
        }
    }
    s.display_equity.reserve(s.equity.size());
    for (double e : s.equity) s.display_equity.push_back(converter.to_display(e));
    // Dereferencing both iterators is valid even without events, since the starting 0.0 is in the
    // vector.
    const auto [lo, hi] = std::minmax_element(s.display_equity.begin(), s.display_equity.end());
    // The headroom keeps the curve off the plot's edges: a low of -100 gives -110 and a high of
    // 1000 gives 1050. When nothing rises above zero the top is 1.0, so the range never collapses
    // to nothing.
    s.y_min = *lo >= 0.0 ? 0.0 : *lo * Y_MIN_HEADROOM;
    s.y_max = *hi > 0.0 ? *hi * Y_MAX_HEADROOM : 1.0;
    return s;
}

// Picks the nearest event: 2.4 gives 2 and 2.5 gives 3, while 0.4 rounds to the starting point and
// gives 0. The negated test also sends NaN to 0, and the conversion to int happens only once the
// value is known to be in range.
int equity_hover_index(double px, int event_count) {
    const double idx = std::floor(px + 0.5);
    if (!(idx >= 1.0 && idx <= double(event_count))) return 0;
    return int(idx);
}

QString equity_hover_html(const EquityCurveEvent& ev, const StatsFormatters& fmt) {
    const QString color = event_color(ev);
    // Opens a div that each of the two returns below closes itself.
    const QString box = u("<div style='background:rgba(0,0,0,0.94); color:#fff; padding:11px 15px;"
                          "border-radius:10px; border:2px solid ") + color +
                        u("; font-family:Segoe UI;box-shadow: 0 4px 12px rgba(0,0,0,0.5);'>");
    const QString balance = fmt.fmt_balance(ev.balance_after);
    const QString number = QString::number(ev.index);
    if (ev.is_funding)
        return box + u("<b style='color:") + color + u("; font-size:12pt;'>") + ev.desc + u(" ") + ev.amount_str +
               u("</b><br><span style='color:#aaa;'>Sự kiện ") + number +
               u("</span><br><span style='color:#00ff88;'>Số dư sau: <b>") + balance + u("</b></span></div>");
    return box + u("<b style='color:#00ff88; font-size:11pt;'>Sự kiện ") + number +
           u("</b><br><span style='color:#aaa;'>") + ev.desc +
           u("</span><br><span style='color:#00ff88;'>Số dư: <b>") + balance + u("</b></span></div>");
}

EquityCurveData equity_curve_data(const std::vector<ClosedTradeRecord>& trades, const std::vector<FundingRecord>& funding,
                                  bool analyze_fund, const CurrencyConverter& converter) {
    EquityCurveData data;
    // Held by shared pointers so that the hover hook can keep the same data after the caller's
    // EquityCurveData is gone.
    auto events = std::make_shared<const std::vector<EquityCurveEvent>>(
        equity_curve_events(trades, funding, analyze_fund, converter));
    if (events->empty()) return data;
    data.series = std::make_shared<const EquityCurveSeries>(equity_curve_series(*events, converter));
    data.events = std::move(events);
    return data;
}

namespace {

// The plot widget and its items, made once and given new data at each refresh.
void make_plot(EquityCurvePlot& plot_rows) {
    // The unique_ptr deletes a half-built chart if a step throws. It lets go at the end, when the
    // widget has no parent yet; show_equity_curve_rows hands it to the table.
    auto chart = std::make_unique<plot::PlotWidget>();
    chart->setAntialiasing(true);
    chart->setBackground(QStringLiteral("w"));
    chart->setFixedHeight(PLOT_PX);
    chart->showGrid(true, true, GRID_ALPHA);
    // Turns off dragging and zooming; the hover card is driven separately by the mouse-move hook.
    chart->setMouseEnabled(false, false);
    chart->setMenuEnabled(false);
    chart->hideButtons();
    chart->hideAxis(QStringLiteral("bottom"));
    plot::CurveItem* curve = chart->plot({}, {}, QPen(QColor(QStringLiteral("#00ff99")), 4));
    auto* zero = new plot::CurveItem();
    auto* fill = new plot::FillBetweenItem(curve, zero, QBrush(QColor(0, 255, 150, 60)));
    zero->setParent(fill);  // the flat line is not drawn; the fill keeps it
    chart->addItem(fill);
    plot_rows.widget = chart.get();
    plot_rows.curve = curve;
    plot_rows.zero = zero;
    // Runs once for each side, writing the new scatter item into the matching member through slot.
    for (const auto& [slot, color] : {std::pair{&plot_rows.deposits, DEPOSIT_COLOR}, std::pair{&plot_rows.withdrawals, WITHDRAWAL_COLOR}}) {
        plot::ScatterStyle style;
        style.symbol = QStringLiteral("o");
        style.size = 12;
        style.pen = QPen(QColor(QLatin1String(color)), 2);
        style.brush = QBrush(QColor(QLatin1String(color)));
        auto* dots = new plot::ScatterItem(plot::Vec{}, plot::Vec{}, style);
        chart->addItem(dots);
        *slot = dots;
    }
    auto* tooltip = new plot::TextItem(QString(), QStringLiteral("k"), QPointF(0.5, -0.1));
    QFont card_font(QStringLiteral("Segoe UI"), 9);
    card_font.setBold(true);
    tooltip->setFont(card_font);
    tooltip->hide();
    chart->addItem(tooltip, true);
    plot_rows.tooltip = tooltip;
    chart.release();
}

}  // namespace

void show_equity_curve_rows(QTableWidget* table, EquityCurvePlot& plot_rows, const EquityCurveData& data,
                            const CurrencyConverter& converter, const StatsFormatters& fmt) {
    // The QPointers turn null when their objects are destroyed, for instance when the table drops
    // the cell widget. Comparing the last row's widget as well rules out a plot that is no longer
    // at the end of this table, where the row arithmetic below would hit the wrong rows.
    const bool reuse = plot_rows.widget && plot_rows.curve && plot_rows.zero && plot_rows.deposits &&
                       plot_rows.withdrawals && plot_rows.tooltip && table->rowCount() >= 2 &&
                       table->cellWidget(table->rowCount() - 1, 0) == plot_rows.widget;
    if (!data.events || data.events->empty()) {
        // Removes the title and plot rows together. Without reuse the last two rows belong to
        // something else and must stay.
        if (reuse) table->model()->removeRows(table->rowCount() - 2, 2);
        plot_rows = {};
        return;
    }
    const auto events = data.events;
    const auto series = data.series;
    if (!reuse) {
        plot_rows = {};
        make_plot(plot_rows);
    }
    plot::PlotWidget* widget = plot_rows.widget;
    plot::Vec x;
    plot::Vec y;
    x.reserve(qsizetype(series->display_equity.size()));
    y.reserve(qsizetype(series->display_equity.size()));
    // The x value is the event number, not a time, so steps are evenly spaced; the hover lookup
    // relies on this.
    for (size_t i = 0; i < series->display_equity.size(); ++i) {
        x.push_back(double(i));
        y.push_back(series->display_equity[i]);
    }
    plot_rows.curve->setData(x, y);
    plot_rows.zero->setData(x, plot::Vec(x.size(), 0.0));
    // A failure in the axis label is logged and the drawing goes on, so it costs the label and not
    // the curve.
    try {
        widget->setLabel(QStringLiteral("left"), ui_choice("Số dư", "Balance"), converter.code());
    } catch (...) {
        log_caught_failure("add_equity_curve_rows (axis label)");
    }
    // Splits the funding dots by sign. A deposit with index 3 is drawn at x = 3 and y =
    // display_equity[3], which is the balance after it.
    plot::Vec dep_x, dep_y, wd_x, wd_y;
    for (size_t i = 0; i < series->funding_indices.size(); ++i) {
        const int k = series->funding_indices[i];
        (series->funding_changes[i] > 0 ? dep_x : wd_x).push_back(double(k));
        (series->funding_changes[i] > 0 ? dep_y : wd_y).push_back(series->display_equity[size_t(k)]);
    }
    // A side without dots is left out of the plot.
    for (const auto& [dots, xs, ys] : {std::tuple{plot_rows.deposits.data(), &dep_x, &dep_y},
                                       std::tuple{plot_rows.withdrawals.data(), &wd_x, &wd_y}}) {
        dots->setData(*xs, *ys);
        dots->setVisible(!xs->isEmpty());
    }
    plot::TextItem* tooltip = plot_rows.tooltip;
    // A card left open from before the refresh would describe an event of the old data.
    tooltip->hide();
    widget->setYRange(series->y_min, series->y_max);
    // Set again on each refresh because the hook holds its own events and series; a reused plot
    // would otherwise answer with the previous figures. They are captured by value, so they
    // outlive this call.
    widget->setMouseMoveHook([widget, events, series, fmt, tooltip](QMouseEvent* ev) {
        if (events->empty()) return;
        const QPointF p = widget->getViewBox()->mapSceneToView(widget->mapToScene(ev->position().toPoint()));
        const int idx = equity_hover_index(p.x(), int(events->size()));
        if (idx == 0) {
            tooltip->hide();
            return;
        }
        const EquityCurveEvent& event = (*events)[size_t(idx - 1)];
        // With a range of 0 to 1050 the drop is 84, so the card for a point at 1000 is anchored at
        // 916.
        const double tooltip_y = series->display_equity[size_t(idx)] - CARD_DROP * (series->y_max - series->y_min);
        tooltip->setHtml(ui_html(equity_hover_html(event, fmt), true));
        tooltip->setPos(p.x(), tooltip_y);
        tooltip->show();
    });
    // The rows, spans and widget are already in place, so only the title is written again, which
    // lets it follow a change of language.
    if (reuse) {
        table->item(table->rowCount() - 2, 0)->setText(ui_choice(
            "ĐƯỜNG CONG VỐN THEO THỜI GIAN THỰC TẾ (● Nạp | ● Rút | Di chuột xem chi tiết)",
            "ACCOUNT EQUITY OVER REAL TIME (● Deposit | ● Withdrawal | Hover for details)"));
        return;
    }

    // With 10 rows in the table the title goes to row 10 and the plot to row 11. The title must
    // stay directly above the plot, as reuse and removal find it at rowCount - 2.
    const int row = table->rowCount();
    table->insertRow(row);
    table->insertRow(row + 1);
    auto* title = new QTableWidgetItem(ui_choice(
        "ĐƯỜNG CONG VỐN THEO THỜI GIAN THỰC TẾ (● Nạp | ● Rút | Di chuột xem chi tiết)",
        "ACCOUNT EQUITY OVER REAL TIME (● Deposit | ● Withdrawal | Hover for details)"));
    QFont title_font(QStringLiteral("Segoe UI"), 11);
    title_font.setBold(true);
    title->setFont(title_font);
    title->setForeground(QColor(Qt::white));
    title->setBackground(QColor(QStringLiteral("#2c3e50")));
    title->setTextAlignment(Qt::AlignCenter);
    table->setSpan(row, 0, 1, 4);
    table->setItem(row, 0, title);
    table->setRowHeight(row, TITLE_ROW_PX);
    table->setSpan(row + 1, 0, 1, 4);
    // The table takes ownership of the widget here and deletes it with the row, after which the
    // QPointers in plot_rows read null.
    table->setCellWidget(row + 1, 0, widget);
    table->setRowHeight(row + 1, PLOT_ROW_PX);
}

void add_equity_curve_rows(QTableWidget* table, const std::vector<ClosedTradeRecord>& trades,
                           const std::vector<FundingRecord>& funding, bool analyze_fund,
                           const CurrencyConverter& converter, const StatsFormatters& fmt) {
    // Starts empty, so reuse is false: each call appends a new pair of rows, and with no events
    // the table is left untouched. Dropping it at the end does not delete the plot, since
    // QPointers own nothing.
    EquityCurvePlot fresh;
    show_equity_curve_rows(table, fresh, equity_curve_data(trades, funding, analyze_fund, converter), converter, fmt);
}

}  // namespace tessaro
