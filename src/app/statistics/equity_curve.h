#pragma once
// The real-time equity curve of the statistics table: every closed trade and every deposit or
// withdrawal as one step of the balance, in the order of their wall-clock times, with a stop-out
// batch as one step, drawn with dots on the funding steps and a card for the step under the
// pointer.

#include "support/datetime.h"

#include <QPointer>
#include <QString>

#include <memory>

#include <optional>
#include <vector>

class QTableWidget;

namespace tessaro::plot {
class PlotWidget;
class CurveItem;
class ScatterItem;
class TextItem;
}  // namespace tessaro::plot

namespace tessaro {

class CurrencyConverter;
class StatsFormatters;
struct ClosedTradeRecord;
struct FundingRecord;

struct EquityCurveEvent {
    DateTime dt{};
    double change = 0.0;  // USD
    bool is_funding = false;
    QString stopout_batch_id{};
    QString desc{};
    QString amount_str{};  // funding events only
    int index = 0;       // 1-based place on the curve
    double balance_after = 0.0;
};

// Whether notes carry either form of the fund-challenge tag.
bool has_fund_tag(const QString& notes);

// The events, ordered and merged, with `index` and `balance_after` set. `analyze_fund` keeps only
// the fund-challenge entries, otherwise they are left out.
std::vector<EquityCurveEvent> equity_curve_events(const std::vector<ClosedTradeRecord>& trades,
                                                  const std::vector<FundingRecord>& funding, bool analyze_fund,
                                                  const CurrencyConverter& converter);

struct EquityCurveSeries {
    std::vector<double> equity;  // USD, from 0.0, rounded to 6 decimals
    std::vector<double> display_equity;
    std::vector<int> funding_indices;
    std::vector<double> funding_changes;
    double y_min = 0.0;
    double y_max = 1.0;
};
EquityCurveSeries equity_curve_series(const std::vector<EquityCurveEvent>& events, const CurrencyConverter& converter);

// The event number under data position `px`: 0 when none (the start, left or right of the curve).
int equity_hover_index(double px, int event_count);
// The hover card's rich text for one event, before translation.
QString equity_hover_html(const EquityCurveEvent& event, const StatsFormatters& fmt);

// The events and the series of one curve; both null when there is no event. Pure: made away from
// the page, shown by show_equity_curve_rows.
struct EquityCurveData {
    std::shared_ptr<const std::vector<EquityCurveEvent>> events;
    std::shared_ptr<const EquityCurveSeries> series;
};
EquityCurveData equity_curve_data(const std::vector<ClosedTradeRecord>& trades, const std::vector<FundingRecord>& funding,
                                  bool analyze_fund, const CurrencyConverter& converter);

// The plot of the curve and the items it draws, kept by the page from one refresh to the next.
struct EquityCurvePlot {
    QPointer<plot::PlotWidget> widget;
    QPointer<plot::CurveItem> curve;
    QPointer<plot::CurveItem> zero;
    QPointer<plot::ScatterItem> deposits;
    QPointer<plot::ScatterItem> withdrawals;
    QPointer<plot::TextItem> tooltip;
};
// Shows `data` in the title and plot rows at the table's end: when the table's last row holds
// `plot_rows`' widget, that plot takes the new data (a plot widget is costly to make); otherwise
// the two rows are appended with a new plot. No event removes the rows and forgets the plot.
void show_equity_curve_rows(QTableWidget* table, EquityCurvePlot& plot_rows, const EquityCurveData& data,
                            const CurrencyConverter& converter, const StatsFormatters& fmt);

// Appends the title and plot rows; nothing when there is no event or the data cannot be used.
void add_equity_curve_rows(QTableWidget* table, const std::vector<ClosedTradeRecord>& trades,
                           const std::vector<FundingRecord>& funding, bool analyze_fund,
                           const CurrencyConverter& converter, const StatsFormatters& fmt);

}  // namespace tessaro
