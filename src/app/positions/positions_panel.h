#pragma once
// The positions table of the bottom tabs: the open positions and the pending orders with their
// Total row, the painted row buttons, the column widths and the header's column menu. It follows
// the trading desk: a booked order on the next turn of the event loop, a change the trader
// finished and a changed pending order at once, and the replay step at its own pace. The rows are
// rebuilt when the orders they show change, and otherwise rewritten in place.

#include "app/panel_pace.h"
#include "support/datetime.h"
#include "trading/order_records.h"
#include "widgets/column_boxes.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QMenu;
class QPoint;
class QTableWidget;
class QWidget;

namespace tessaro {

class PositionsActionDelegate;
class PositionsColumnFit;
class PositionsPanelServices;
class TradingDesk;
class TradingSystem;
enum class PositionsButton;
namespace detail {
class PositionsRowCells;
struct RowTexts;
}  // namespace detail

// Prices read in the symbol's own steps (0.01 gives 2 decimals, 0.00001 gives 5); two without a
// symbol configuration. The table's, and every text that names a position's price beside it.
int table_price_decimals(const TradingSystem& ts);

class PositionsPanel final : public QObject {
    Q_OBJECT
public:
    // Makes the table as a child of `parent` (the window places it as a tab) with its placeholder
    // Total row, column widths and column menu, and starts listening to `desk`.
    PositionsPanel(TradingDesk& desk, PositionsPanelServices& services, QWidget* parent);

    QTableWidget* table() const;

    // Refreshes the rows from the engine's positions and the master's pending orders: rebuilt when
    // the orders shown changed (count or identity), rewritten in place otherwise. Nothing in skip
    // mode. A refresh that fails keeps the cells it wrote. Every call ends with
    // positions_table_updated.
    void update_positions_table();
    // A close was booked: the profits of the last valuation and the quotes it used go.
    void forget_valuation();
    // Whether a valuation of a failed refresh is still kept (a close or a booking drops it).
    bool holds_valuation() const { return _last_unrealized.has_value(); }

    // The display text of a USD amount; `decimals` above 2 count only in a currency with decimals.
    QString format_money(double value_usd, int decimals = 2) const;
    // Cell texts: empty for none, "%Y-%m-%d %H:%M:%S" for a time, fixed decimals for a number.
    static QString safe_cell_value(const std::optional<double>& value, int decimals = 2);
    static QString safe_cell_value(const std::optional<DateTime>& value);
    static QString safe_cell_value(const std::optional<QString>& value);

    // ---- the column menu of the header ----
    // Builds the menu with one box per column but Action, and connects the header's and the
    // table's right clicks.
    void init_positions_table_context_menu();
    // Opens the menu with boxes ticked from the table (`pos` in header coordinates).
    void show_columns_context_menu(const QPoint& pos);
    // Applies the ticks, stores them under [UI] positions_columns_visible, saves and says so.
    void apply_column_visibility();
    QMenu* columns_menu() const;
    const ColumnBoxes& column_checkboxes() const { return _column_checkboxes; }
    // Shows the column save's confirmation; null: a modal information box.
    std::function<void(const QString& title, const QString& text)> columns_saved_box;

    // What the refreshes did, for the benchmarks and tests.
    struct Counters {
        long long items_created = 0;
        long long widgets_created = 0;
        long long texts_written = 0;
        long long valuations = 0;
        long long rebuilds = 0;
    };
    const Counters& counters() const { return _counters; }

signals:
    // A refresh ran (or was tried): what is shown beside the table follows.
    void positions_table_updated();

private:
    // What a row shows: a position by trade id, or a pending order by record identity.
    struct RowKey {
        bool pending = false;
        std::optional<QString> trade_id;
        uint64_t identity = 0;
        bool operator==(const RowKey&) const = default;
    };

    void _listen_to_desk();
    // A refresh from a desk's announcement: a failure is written under the panel's scope and
    // never reaches the one who announced.
    void _refresh_guarded();
    void _install_positions_actions();
    void _on_positions_button(int row, PositionsButton button);
    // A rebuild: the rows made anew, the positions' and pending orders' cells filled, then the
    // Total row written and styled.
    void _rebuild_positions_rows(const std::vector<UnrealizedRow>& profits, double total_lots,
                                 double total_spread_cost, double total_net_profit);
    void _fill_position_rows(detail::PositionsRowCells& cells, detail::RowTexts& texts,
                             const std::vector<UnrealizedRow>& profits);
    void _fill_pending_rows(detail::PositionsRowCells& cells, detail::RowTexts& texts);
    void _style_total_row(detail::PositionsRowCells& cells, double total_lots, double total_spread_cost,
                          double total_net_profit);
    void _update_positions_in_place(const std::vector<UnrealizedRow>& profits, double total_spread_cost,
                                    double total_net_profit);

    TradingDesk& _desk;
    const TradingSystem& _engine;
    PositionsPanelServices& _services;
    QPointer<QTableWidget> _table;
    // The painted buttons of the Action column, made with the first refresh.
    QPointer<PositionsActionDelegate> _positions_actions;
    // The widths of the columns, made with the table.
    QPointer<PositionsColumnFit> _positions_columns;
    std::vector<RowKey> _row_keys;
    // The profits of a valuation whose refresh failed and the quotes it used, for the next refresh
    // at those quotes; a close, a booking, any change of the positions and of the terms clear them.
    std::optional<std::vector<UnrealizedRow>> _last_unrealized;
    std::pair<std::optional<double>, std::optional<double>> _last_bid_ask;
    QStringList _column_names;
    QPointer<QMenu> _columns_menu;
    ColumnBoxes _column_checkboxes;
    // The replay step's pace of the refreshes, and the report of a failed one.
    PanelPace _pace{0.12, QStringLiteral("positions-ui")};
    Counters _counters;
    // A refresh after a quote or figures put back outside the trades waits for the event loop.
    bool _restored_scheduled = false;
};

}  // namespace tessaro
