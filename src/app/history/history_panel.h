#pragma once
// The trade history and the challenge history tables of the bottom tabs with the trade table's
// column menu and row menu, and the CSV export of the settings dialog. The tables follow the
// engine's closed trades and funding entries when their number changed since the last rebuild (a
// booking adds its row, a list put back whole rebuilds them) or when asked to, and the trade
// table's column choice is kept in the settings. Once it follows
// the trading desk, every close and funding entry reaches the tables on show, whoever made it: at
// the replay step's pace while the replay runs, on the next turn of the event loop otherwise.

#include "app/panel_pace.h"
#include "reports/history_rows.h"
#include "widgets/column_boxes.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

class QAction;
class QDialog;
class QMenu;
class QPoint;
class QTableWidget;
class QWidget;

namespace tessaro {

class HistoryPanelServices;
class TradingDesk;
class TradingSystem;

class HistoryPanel final : public QObject {
    Q_OBJECT
public:
    // Makes both tables as children of `parent` (the window places them as tabs), builds the
    // column menu and the row menu, applies the stored column choice and fills the tables once.
    HistoryPanel(const TradingSystem& engine, HistoryPanelServices& services, QWidget* parent);

    // Listens to `desk` (the engine's own owner) from now on: a new trade or funding entry, or a
    // replaced history, rebuilds the tables while one of them is on show (unforced, so the count
    // check decides); a hidden pair rebuilds when its tab is opened.
    void follow_desk(TradingDesk& desk);

    // The "Lịch sử giao dịch" table (with both menus) and the "Lịch sử thi Quỹ" table.
    QTableWidget* history_table() const;
    QTableWidget* fund_history_table() const;

    // Brings both tables to the records when the count of trades and funding entries differs from
    // that of the last rebuild that succeeded, or always with `force`: records appended since are
    // placed among the rows shown, anything else (and `force`) writes every row again; a failed
    // rebuild is tried again, in full, by the next call. Every rebuild, a failed one too, ends
    // with history_table_updated.
    void update_history_table(bool force = false);
    // The loss red and profit green of the rows on show again in their nearest readable shades on
    // the theme's table ground (after a theme change).
    void recolour_history_cells();

    // ---- column menu of the trade table ----
    // Builds the menu and its boxes from the table's headers and columns now, replacing the
    // earlier ones; the header's right click is connected once however often this runs.
    void init_history_table_context_menu();
    // Opens the menu with ticks taken from the table (`pos` in header coordinates).
    void show_history_columns_menu(const QPoint& pos);
    // Applies the ticks, stores them under [UI] history_columns_visible, saves and says so.
    void apply_history_column_visibility();
    // The stored choice on the columns the table has now: only an exact "True" shows a column.
    void load_history_column_config();
    // The start-up reader of the same key, which trims each entry first.
    void load_ui_column_config();
    QMenu* history_menu() const;
    const ColumnBoxes& history_checkboxes() const { return _history_checkboxes; }

    // ---- row menu of the trade table ----
    void setup_history_table_context_menu();
    // The one-entry menu on a trade row with a close time (`position` in viewport coordinates).
    void show_history_context_menu(const QPoint& position);
    // The close-time cell of `row` of the trade table; empty without one.
    QString close_time_text(int row) const;

    // The export button of the settings dialog: choice dialog, save dialog, the file.
    void export_history();

    // Items the rebuilds have written (benchmarks count them).
    long long items_written() const { return _items_written; }

    // Seams of the modal steps; null: Qt's own. A message box by kind ("information", "warning",
    // "critical"; `parent` null for the export's own boxes), the export choice dialog (returns
    // its result), the save dialog (returns the path, empty when cancelled) and the row menu
    // (returns the chosen action).
    std::function<void(QWidget* parent, const QString& kind, const QString& title, const QString& text)> message_box;
    std::function<int(QDialog&)> exec_export_dialog;
    std::function<QString(const QString& caption, const QString& filter)> get_export_path;
    std::function<QAction*(QMenu&, const QPoint& global_pos)> exec_history_row_menu;

signals:
    // The tables were rebuilt (or a rebuild was tried): what is shown beside them follows.
    void history_table_updated();

private:
    // The window the tables are in: the parent of the menus and boxes.
    QWidget* _owner() const;
    // Whether one of the tables is the current tab.
    bool _on_show() const;
    // The desk's records changed: rebuilt unforced; a failure is written under the panel's scope
    // and never reaches the announcer.
    void _follow_records();
    void _message(QWidget* parent, const QString& kind, const QString& title, const QString& text);

    const TradingSystem& _engine;
    HistoryPanelServices& _services;
    QPointer<QTableWidget> _history_table;
    QPointer<QTableWidget> _fund_history_table;
    QPointer<QMenu> _history_menu;
    ColumnBoxes _history_checkboxes;
    bool _history_menu_connected = false;
    // The record count of the last rebuild that succeeded.
    std::optional<long long> _last_history_total;
    // The rows shown, and the revisions of the trade and funding lists they were made from: rows
    // are added to them while the lists only grow.
    HistoryTimeline _timeline;
    std::optional<std::pair<uint64_t, uint64_t>> _shown_revisions;
    long long _items_written = 0;
    // The replay step's pace of the rebuilds, and the report of a failed one.
    PanelPace _pace{0.5, QStringLiteral("history-ui")};
};

}  // namespace tessaro
