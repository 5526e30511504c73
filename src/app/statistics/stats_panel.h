#pragma once
// The statistics page of the bottom tabs: the two note filters with their update button, the six
// summary cards, the statistics table (metric grid, per-note comparison, equity curve) and the
// report button. One refresh fetches the metrics of the chosen notes once and rebuilds the cards
// and the table; the page keeps the last metrics that reported trades, which the report checks.
// Once it follows the trading desk, a page on show counts every close and funding entry, whoever
// made it: at the replay step's pace while the replay runs, on the next turn of the event loop
// otherwise. Such a follow copies the records and computes away from the GUI thread; the page
// shows the newest computation when it ends (one at a time: records that come meanwhile are
// computed next, together), and says `refreshed` each time it has shown one.

#include "app/panel_pace.h"
#include "app/statistics/equity_curve.h"
#include "app/statistics/stats_blocks.h"
#include "trading/performance_metrics.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QUrl;

namespace tessaro {

class CheckableComboBox;
class StatsPanelServices;
class TradingDesk;
class TradingSystem;

namespace test {
struct StatsPanelSeam;
}

class StatsPanel final : public QWidget {
    Q_OBJECT
    friend struct test::StatsPanelSeam;
public:
    // Builds the page under `parent` (the window places it as a tab); the table stays empty until
    // the first refresh.
    StatsPanel(const TradingSystem& engine, StatsPanelServices& services, QWidget* parent);
    ~StatsPanel() override;

    // Listens to `desk` (the engine's own owner) from now on: a new trade or funding entry, or a
    // replaced history, refills the filters and refreshes a page on show for the ticked notes,
    // replay or not, when the count of records differs from that of the page's last refresh; a
    // hidden page does so when it is opened.
    void follow_desk(TradingDesk& desk);

    // Rebuilds the cards and the table from the metrics of `filters`; without `force` nothing
    // happens while the master chart replays. `analyze_fund` draws the challenge's trades on the
    // curve instead of the others. A computation of the page under way is done again once it
    // ends, for the filters' lists it brings. Never throws, and always leaves the table repainting
    // with sorting off.
    void update_stats(bool force = false, const NoteFilters& filters = {}, bool analyze_fund = false);

    // ---- note filters ----
    // Refills both filters from the closed trades' notes, keeping the ticks that still apply; an
    // empty history leaves them as they are.
    void refresh_note_filters();
    // A forced refresh for the ticked notes (the update button and the tab's opening).
    void on_update_stats_with_filter();
    // Each filter narrowed to the notes that share trades with the other's ticks.
    void sync_close_note_filter();
    void sync_open_note_filter();
    // The history beside the page was shown anew: a page on show refills its filters and
    // refreshes, computing away from the GUI thread as a follow of the desk does (at once with
    // the metrics seam); a hidden one does so when it is opened.
    void follow_history();

    // ---- the report ----
    // The report text for the ticked notes.
    QString analyze_metrics();
    // Writes the report into the report folder and opens it; without metrics for the ticked notes
    // it says so and writes nothing.
    void show_trade_diagnosis();

signals:
    // The cards and the table show a refresh's figures (the figures, the empty page or the error
    // cards), whichever way the refresh came.
    void refreshed();

public:
    // The last metrics that reported trades; Form::Empty when the last refresh found none.
    const PerformanceMetrics& current_metrics() const { return _current_metrics; }
    const std::optional<QString>& last_report_path() const { return _last_report_path; }

    // The page's parts, for the window's layout and theme passes and for tests.
    QTableWidget* stats_table() const { return _stats_table; }
    QScrollArea* page_scroll() const { return _page_scroll; }
    CheckableComboBox* open_note_combo() const { return _open_note_combo; }
    CheckableComboBox* close_note_combo() const { return _close_note_combo; }
    QPushButton* update_filter_btn() const { return _update_filter_btn; }
    QPushButton* diagnosis_btn() const { return _diagnosis_btn; }
    // The line below the report button that tells where the last report was written; hidden until one is.
    QLabel* report_line() const { return _report_line; }
    const std::vector<StatsCardWidgets>& stats_cards() const { return _stats_cards; }

    // Seams; null: the engine, Qt's own and the bundled library. The metrics of one refresh (tests
    // hand in records the engine never makes; with it, a follow of the desk computes on the GUI
    // thread at once), the message box by kind ("information",
    // "warning"), the browser (false: none started), and the report builder's chart library text
    // and extra fragments.
    std::function<PerformanceMetrics(const NoteFilters&)> metrics_source;
    std::function<void(QWidget* parent, const QString& kind, const QString& title, const QString& text)> message_box;
    std::function<bool(const QUrl&)> open_report_url;
    std::optional<QString> report_chart_library;
    QStringList report_extra_fragments;

    // What one refresh computed, the table's and the cards' contents before they are shown.
    struct Outcome;

protected:
    // The table's look changed (a theme switch): its headings take the colour that reads on it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Inputs;
    void _build_page();
    // Shows what a refresh computed in the cards and the table, and says `refreshed`.
    void _show(const Outcome& outcome);
    // Starts computing the desk's records as they are now away from the GUI thread.
    void _start_computing();
    // A computation started as `generation` has ended (`outcome` null when it was cancelled).
    void _computed(uint64_t generation, std::shared_ptr<const Outcome> outcome);
    // The cards from `metrics`, or their error state when `error` is a non-empty text.
    void _render_stats_cards(const PerformanceMetrics& metrics, const std::optional<QString>& error = std::nullopt);
    NoteFilters _ticked_filters() const;
    // The desk's records changed: the page refreshes when they are not the ones it shows; a
    // failure is written under the page's scope and never reaches the announcer.
    void _follow_records();
    void _message(const QString& kind, const QString& title, const QString& text);

    const TradingSystem& _engine;
    StatsPanelServices& _services;
    QTableWidget* _stats_table = nullptr;
    QScrollArea* _page_scroll = nullptr;
    QWidget* _filter_widget = nullptr;
    CheckableComboBox* _open_note_combo = nullptr;
    CheckableComboBox* _close_note_combo = nullptr;
    QPushButton* _update_filter_btn = nullptr;
    QPushButton* _diagnosis_btn = nullptr;
    QLabel* _report_line = nullptr;
    std::vector<StatsCardWidgets> _stats_cards;
    // Empty (Form::Empty) until a refresh finds trades.
    PerformanceMetrics _current_metrics;
    std::optional<QString> _last_report_path;
    // The count of trades and funding entries of the last refresh that fetched metrics.
    std::optional<size_t> _shown_records;
    // The newest refresh's number; the computation under way, its number and cancel flag.
    uint64_t _generation = 0;
    bool _computing = false;
    // The history was shown anew while the computation ran: it is computed again when it ends.
    bool _again = false;
    uint64_t _computing_generation = 0;
    std::shared_ptr<std::atomic<bool>> _cancel;
    // The curve's plot, given new data at each refresh rather than made anew.
    EquityCurvePlot _curve_plot;
    // The per-note table, given new figures at each refresh rather than made anew.
    NoteComparisonRows _note_rows;
    // The desk's lists as the last computation copied them, and the revisions they were copied
    // at: a booking appends to a list, so the next computation copies only what was appended.
    // A list is extended in place only once no computation holds it.
    struct KeptRecords {
        std::shared_ptr<std::vector<ClosedTradeRecord>> trades;
        std::shared_ptr<std::vector<FundingRecord>> funding;
        uint64_t trades_revision = 0;
        uint64_t funding_revision = 0;
    };
    KeptRecords _kept_records;
    // The replay step's pace of the refreshes, and the report of a failed one.
    PanelPace _pace{1.0, QStringLiteral("stats-ui")};
};

}  // namespace tessaro
