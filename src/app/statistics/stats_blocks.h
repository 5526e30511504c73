#pragma once
// The blocks of the statistics page: the three formatters of one refresh, the metric grid with its
// emotion rows and direction block, the per-note comparison table and the six summary cards.

#include "trading/performance_metrics.h"

#include <QColor>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QFrame;
class QLabel;
class QTableWidget;

namespace tessaro {

class CurrencyConverter;

// The money and percent texts of one refresh. The converter is looked up on every call, so a
// formatter made before the display currency changed follows the change.
class StatsFormatters {
public:
    explicit StatsFormatters(std::function<const CurrencyConverter*()> converter);

    // Display-currency text of a USD amount; 6 decimals for a non-zero amount under one cent in a
    // currency with decimals; the zero amount when the value is no number.
    QString fmt_money(const MetricValue& x) const;
    // As fmt_money with the currency's own decimals, but "0" under one cent (tested in USD).
    QString fmt_balance(const MetricValue& val) const;
    // Two decimals and "%"; "0.00%" when the value is no number.
    QString fmt_pct(const MetricValue& x) const;

private:
    std::function<const CurrencyConverter*()> _converter;
};

// A number read from a value: numbers as they are, a text when it holds a decimal number.
std::optional<double> metric_number(const MetricValue& value);

// One label and value of the grid; a spacer has both empty.
struct StatsEntry {
    QString label;
    QString value;
};

// The 57 metric rows, one spacer, the BUY/SELL block and a closing spacer. `currency_code` goes
// into the drawdown label.
std::vector<StatsEntry> stats_entries(const PerformanceMetrics& metrics, const StatsFormatters& fmt,
                                      const QString& currency_code);
// Lays the entries out two per row over four columns in the rows above the last `kept_tail` ones
// (all rows when the table has fewer), which stay below the grid as they are. The grid's rows are
// kept: rows are added or taken off at the grid's end, and a cell is written only when it would
// show something else, so that a refresh that changes a few figures lays out only their rows.
void fill_stats_grid(QTableWidget* table, const std::vector<StatsEntry>& entries, int kept_tail = 0);
// The grid's headings (the rows whose label starts with "---", "┌" or "└") in the page's accent
// where it reads on the table's ground as the table's palette holds it now, else in the accent's
// nearest shade that does. fill_stats_grid colours them so; the page calls this when the table's
// look changes, so that a theme switch needs no refresh.
void recolour_stats_headings(QTableWidget* table);

// The per-note title row and the table in the row below it, kept by the page from one refresh to
// the next: the table has its own style sheet, and one made anew at every booking is restyled
// whole.
struct NoteComparisonRows {
    QPointer<QTableWidget> table;
};
// 2 when the two rows above the last `kept_tail` rows are `rows`' title and table, else 0.
int note_comparison_row_count(const QTableWidget* table, const NoteComparisonRows& rows, int kept_tail = 0);
// Shows the per-note figures of `metrics` in the title and table rows above the last `kept_tail`
// rows: when those rows are `rows`' (note_comparison_row_count), the table takes the new figures
// in place; otherwise the two rows are inserted with a new table. No notes removes the rows and
// forgets the table. A record that cannot be written changes nothing.
void show_note_comparison_rows(QTableWidget* table, NoteComparisonRows& rows, const PerformanceMetrics& metrics,
                               const StatsFormatters& fmt, int kept_tail = 0);
// The per-note title row and table row inserted above the last `kept_tail` rows with a table of
// their own; nothing for no notes.
void add_note_comparison_rows(QTableWidget* table, const PerformanceMetrics& metrics, const StatsFormatters& fmt,
                              int kept_tail = 0);
// The inner table's row height for `notes` notes.
int note_table_row_height(int notes);

// The texts and colour one summary card shows.
struct StatsCardView {
    QString value;
    QString hint;
    QString color;
};
inline constexpr std::array<const char*, 6> STATS_CARD_KEYS{"capital", "equity", "profit", "drawdown", "winrate", "pf"};

// The colours of the cards for a page whose Window colour is `window`.
struct StatsCardColors {
    QString surface, text, muted, border;
};
StatsCardColors stats_card_colors(const QColor& window);
// The six views in STATS_CARD_KEYS order, before the no-trade and error texts are applied.
std::array<StatsCardView, 6> stats_card_views(const PerformanceMetrics& metrics, const CurrencyConverter& converter,
                                              const StatsCardColors& colors);

struct StatsCardWidgets {
    QString key;
    QFrame* frame = nullptr;
    QLabel* value = nullptr;
    QLabel* hint = nullptr;
};

// Draws the cards from `metrics`, or their error state when `error` is a non-empty text, in the
// colours of a page whose Window colour is `window`.
void render_stats_cards(const std::vector<StatsCardWidgets>& cards, const QColor& window,
                        const CurrencyConverter& converter, const PerformanceMetrics& metrics,
                        const std::optional<QString>& error = std::nullopt);

}  // namespace tessaro
