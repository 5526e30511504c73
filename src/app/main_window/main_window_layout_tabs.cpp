// The bottom of the trading panel: the tab widget with the positions table, the two history
// tables and the statistics page (their panels build them), and what a change of page refreshes.

#include "app/history/history_panel.h"
#include "app/main_window/main_window_layout_p.h"
#include "app/main_window/window_panel_hosts.h"
#include "app/positions/positions_panel.h"
#include "app/statistics/stats_panel.h"
#include "app/statistics/stats_room.h"
#include "support/ui_text.h"
#include "widgets/table_rows.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tessaro {

void VavororeZiz::build_tabs(QVBoxLayout* trading_layout) {
    // 1-3. The tab widget; the reaction overlay follows the centre zone while the strip scrolls.
    tab_widget = new QTabWidget(trading_panel);
    tab_widget->setFont(font_);
    trading_layout->addWidget(tab_widget);
    connect(trade_control_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { _position_reaction_status_overlay(); });
    QTimer::singleShot(0, this, [this] { _position_reaction_status_overlay(); });

    // 4-6. Open positions with their total row: the positions panel's table.
    tab_widget->addTab(positions_panel->table(), ui_text("Vị thế mở"));

    // 7-11. The two history tables, their menus and their first rows.
    _history_services = std::make_unique<WindowHistoryServices>(*this);
    history_panel = new HistoryPanel(*trading_system, *_history_services, tab_widget);
    tab_widget->addTab(history_panel->history_table(), ui_text("Lịch sử giao dịch"));
    tab_widget->addTab(history_panel->fund_history_table(), ui_text("Lịch sử thi Quỹ"));

    // 12-13. Statistics, then the tab wiring once every tab exists; the statistics on show follow
    // the history, a switch to another file's account included.
    _stats_services = std::make_unique<WindowStatsServices>(*this);
    stats_panel = new StatsPanel(*trading_system, *_stats_services, tab_widget);
    tab_widget->addTab(stats_panel, ui_text("Thống kê"));
    connect(tab_widget, &QTabWidget::currentChanged, this, [this](int index) { handle_tab_change(index); });
    connect(history_panel, &HistoryPanel::history_table_updated, stats_panel, &StatsPanel::follow_history);
    _follow_trader_closes_in_history();
    if (desk) {
        history_panel->follow_desk(*desk);
        stats_panel->follow_desk(*desk);
    }

    // 14. Final sizes.
    tab_widget->setMinimumHeight(30);
    // Opening the statistics shows its cards and first metric rows, also on a laptop's screen.
    new StatisticsRoom(main_splitter, trading_panel, tab_widget, stats_panel, stats_panel->page_scroll(),
                       stats_panel->stats_table());
}

void VavororeZiz::handle_tab_change(int index) {
    if (!tab_widget) return;
    // Either history table brings both to the records: a close made while neither was on show
    // (a stop, a target, a stop-out) reached neither.
    if (history_panel && (index == tab_widget->indexOf(history_panel->history_table()) ||
                          index == tab_widget->indexOf(history_panel->fund_history_table()))) {
        history_panel->update_history_table();
    } else if (stats_panel && index == tab_widget->indexOf(stats_panel)) {
        stats_panel->refresh_note_filters();
        stats_panel->on_update_stats_with_filter();
    }
}

}  // namespace tessaro
